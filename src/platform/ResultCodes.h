/*
 * Turns small decimal codes into signed 32-bit constants at compile time, so that results can be
 * returned, compared and used as case labels. Two builders put a code under the DirectDraw or
 * DirectSound base, and two predicates look only at the sign, so they serve both families and the
 * generic codes alike. Several names stand for one value, so a number does not always lead back to
 * a single name. DirectDraw and Direct3D share a base but not numbers: the former runs from 5 to
 * 699, the latter from 700 up.
 */
#pragma once

// Result codes of our DirectDraw 7, Direct3D 7 and DirectSound stand-ins:
// the same 32-bit values the display and sound code compare against and
// print in their messages. A code is
// negative (its top bit set) when it reports a failure.
//
// DirectDraw and Direct3D codes are 0x88760000 | code, DirectSound codes
// 0x88780000 | code; a few names share the generic COM codes.

#include <cstdint>

namespace Platform {

using HRESULT = int32_t;

// The code must fit in the low 16 bits, or it would alter the base. For 450, which is 0x1C2, the
// result is 0x887601C2, or -2005532222 as a signed number. The base already has the top bit set,
// so no success code can be made this way.
constexpr HRESULT MakeDDResult(uint32_t code) { return static_cast<HRESULT>(0x88760000u | code); }
// The separate base keeps equal numbers apart: code 100 gives 0x88780064 here and 0x88760064 from
// MakeDDResult.
constexpr HRESULT MakeDSResult(uint32_t code) { return static_cast<HRESULT>(0x88780000u | code); }
// Relies on HRESULT being signed. With an unsigned type the comparison would never be true and
// every failure would pass unnoticed.
constexpr bool Failed(HRESULT result) { return result < 0; }
// The exact opposite of Failed, so positive values count as success along with zero.
constexpr bool Succeeded(HRESULT result) { return result >= 0; }

// Success.
inline constexpr HRESULT S_OK = 0;
// A success that is not zero: Succeeded accepts it, while a comparison with S_OK or DD_OK does
// not.
inline constexpr HRESULT S_FALSE = 1;
// This and the next two names are the same zero as S_OK, so a result may be compared with
// whichever fits the calling code.
inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT D3D_OK = 0;
inline constexpr HRESULT DS_OK = 0;

// Generic codes.
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
// The unsigned literal is 2147942414, too large for int32_t; the cast keeps its bits and makes it
// -2147024882, which Failed recognises.
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
// The low half, 0x57, is Win32 error 87 in the 0x8007 form that COM uses for system errors.
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

// DirectDraw names of generic codes.
inline constexpr HRESULT DDERR_GENERIC = E_FAIL;
// These aliases equal both the generic code and its DirectSound name. Two names of one value
// cannot both be case labels in the same switch.
inline constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
// Equal to E_NOTIMPL, and so distinct from DDERR_UNSUPPORTEDFORMAT, DDERR_UNSUPPORTEDMASK and
// DDERR_UNSUPPORTEDMODE, which have codes of their own.
inline constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
// DirectSound does not share this one: DSERR_UNINITIALIZED is its own code 170.
inline constexpr HRESULT DDERR_NOTINITIALIZED = CO_E_NOTINITIALIZED;

// DirectDraw.
inline constexpr HRESULT DDERR_ALREADYINITIALIZED = MakeDDResult(5);
// The list climbs by code and leaves gaps. A value comes from its number and not from its place,
// so a name can be inserted without moving others, but changing a number changes what comparisons
// and messages see.
inline constexpr HRESULT DDERR_CANNOTATTACHSURFACE = MakeDDResult(10);
inline constexpr HRESULT DDERR_CANNOTDETACHSURFACE = MakeDDResult(20);
inline constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = MakeDDResult(40);
inline constexpr HRESULT DDERR_EXCEPTION = MakeDDResult(55);
inline constexpr HRESULT DDERR_HEIGHTALIGN = MakeDDResult(90);
inline constexpr HRESULT DDERR_INCOMPATIBLEPRIMARY = MakeDDResult(95);
inline constexpr HRESULT DDERR_INVALIDCAPS = MakeDDResult(100);
inline constexpr HRESULT DDERR_INVALIDCLIPLIST = MakeDDResult(110);
inline constexpr HRESULT DDERR_INVALIDMODE = MakeDDResult(120);
inline constexpr HRESULT DDERR_INVALIDOBJECT = MakeDDResult(130);
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeDDResult(145);
inline constexpr HRESULT DDERR_INVALIDRECT = MakeDDResult(150);
// The operation was refused because a surface it needs is locked; unlocking comes first.
inline constexpr HRESULT DDERR_LOCKEDSURFACES = MakeDDResult(160);
inline constexpr HRESULT DDERR_NO3D = MakeDDResult(170);
inline constexpr HRESULT DDERR_NOALPHAHW = MakeDDResult(180);
inline constexpr HRESULT DDERR_NOSTEREOHARDWARE = MakeDDResult(181);
inline constexpr HRESULT DDERR_NOSURFACELEFT = MakeDDResult(182);
inline constexpr HRESULT DDERR_NOCLIPLIST = MakeDDResult(205);
inline constexpr HRESULT DDERR_NOCOLORCONVHW = MakeDDResult(210);
// Points to call order: DirectDraw wants a cooperative level set before surfaces are created.
inline constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = MakeDDResult(212);
inline constexpr HRESULT DDERR_NOCOLORKEY = MakeDDResult(215);
inline constexpr HRESULT DDERR_NOCOLORKEYHW = MakeDDResult(220);
inline constexpr HRESULT DDERR_NODIRECTDRAWSUPPORT = MakeDDResult(222);
// The operation needs exclusive mode, which this caller does not have; compare code 581, where
// exclusive mode is already taken.
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = MakeDDResult(225);
inline constexpr HRESULT DDERR_NOFLIPHW = MakeDDResult(230);
inline constexpr HRESULT DDERR_NOGDI = MakeDDResult(240);
inline constexpr HRESULT DDERR_NOMIRRORHW = MakeDDResult(250);
inline constexpr HRESULT DDERR_NOTFOUND = MakeDDResult(255);
inline constexpr HRESULT DDERR_NOOVERLAYHW = MakeDDResult(260);
inline constexpr HRESULT DDERR_OVERLAPPINGRECTS = MakeDDResult(270);
inline constexpr HRESULT DDERR_NORASTEROPHW = MakeDDResult(280);
inline constexpr HRESULT DDERR_NOROTATIONHW = MakeDDResult(290);
inline constexpr HRESULT DDERR_NOSTRETCHHW = MakeDDResult(310);
// Codes 316, 317 and 320 differ only in the colour depth asked for, and 318 and 319 are not
// defined here.
inline constexpr HRESULT DDERR_NOT4BITCOLOR = MakeDDResult(316);
inline constexpr HRESULT DDERR_NOT4BITCOLORINDEX = MakeDDResult(317);
inline constexpr HRESULT DDERR_NOT8BITCOLOR = MakeDDResult(320);
inline constexpr HRESULT DDERR_NOTEXTUREHW = MakeDDResult(330);
inline constexpr HRESULT DDERR_NOVSYNCHW = MakeDDResult(335);
inline constexpr HRESULT DDERR_NOZBUFFERHW = MakeDDResult(340);
inline constexpr HRESULT DDERR_NOZOVERLAYHW = MakeDDResult(350);
inline constexpr HRESULT DDERR_OUTOFCAPS = MakeDDResult(360);
// Code 380, 0x8876017C, is for display memory only. DDERR_OUTOFMEMORY is the generic 0x8007000E,
// so a fallback to system memory has to test for this one.
inline constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MakeDDResult(380);
inline constexpr HRESULT DDERR_OVERLAYCANTCLIP = MakeDDResult(382);
inline constexpr HRESULT DDERR_OVERLAYCOLORKEYONLYONEACTIVE = MakeDDResult(384);
inline constexpr HRESULT DDERR_PALETTEBUSY = MakeDDResult(387);
inline constexpr HRESULT DDERR_COLORKEYNOTSET = MakeDDResult(400);
inline constexpr HRESULT DDERR_SURFACEALREADYATTACHED = MakeDDResult(410);
inline constexpr HRESULT DDERR_SURFACEALREADYDEPENDENT = MakeDDResult(420);
// The surface is in use, which may pass, unlike a lost surface, which stays unusable until it is
// restored.
inline constexpr HRESULT DDERR_SURFACEBUSY = MakeDDResult(430);
inline constexpr HRESULT DDERR_CANTLOCKSURFACE = MakeDDResult(435);
inline constexpr HRESULT DDERR_SURFACEISOBSCURED = MakeDDResult(440);
// The surface's memory is gone, as after a mode change. In DirectDraw the surface must be restored
// and its picture drawn again, since restoring brings back the memory but not the contents.
inline constexpr HRESULT DDERR_SURFACELOST = MakeDDResult(450);
inline constexpr HRESULT DDERR_SURFACENOTATTACHED = MakeDDResult(460);
inline constexpr HRESULT DDERR_TOOBIGHEIGHT = MakeDDResult(470);
inline constexpr HRESULT DDERR_TOOBIGSIZE = MakeDDResult(480);
inline constexpr HRESULT DDERR_TOOBIGWIDTH = MakeDDResult(490);
inline constexpr HRESULT DDERR_UNSUPPORTEDFORMAT = MakeDDResult(510);
inline constexpr HRESULT DDERR_UNSUPPORTEDMASK = MakeDDResult(520);
inline constexpr HRESULT DDERR_INVALIDSTREAM = MakeDDResult(521);
inline constexpr HRESULT DDERR_VERTICALBLANKINPROGRESS = MakeDDResult(537);
// Says busy rather than broken: DirectDraw returns it when a blit, flip or lock is asked not to
// wait. It is still negative, so Failed is true and a retry loop must test for it by name.
inline constexpr HRESULT DDERR_WASSTILLDRAWING = MakeDDResult(540);
inline constexpr HRESULT DDERR_DDSCAPSCOMPLEXREQUIRED = MakeDDResult(542);
inline constexpr HRESULT DDERR_XALIGN = MakeDDResult(560);
inline constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = MakeDDResult(561);
inline constexpr HRESULT DDERR_DIRECTDRAWALREADYCREATED = MakeDDResult(562);
inline constexpr HRESULT DDERR_NODIRECTDRAWHW = MakeDDResult(563);
inline constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = MakeDDResult(564);
inline constexpr HRESULT DDERR_NOEMULATION = MakeDDResult(565);
inline constexpr HRESULT DDERR_REGIONTOOSMALL = MakeDDResult(566);
// A clipper takes its clip list either from a window or from the caller, so a list cannot be set
// while a window is attached.
inline constexpr HRESULT DDERR_CLIPPERISUSINGHWND = MakeDDResult(567);
inline constexpr HRESULT DDERR_NOCLIPPERATTACHED = MakeDDResult(568);
inline constexpr HRESULT DDERR_NOHWND = MakeDDResult(569);
inline constexpr HRESULT DDERR_HWNDSUBCLASSED = MakeDDResult(570);
inline constexpr HRESULT DDERR_HWNDALREADYSET = MakeDDResult(571);
inline constexpr HRESULT DDERR_NOPALETTEATTACHED = MakeDDResult(572);
inline constexpr HRESULT DDERR_NOPALETTEHW = MakeDDResult(573);
// The fast blit does no clipping, so it refuses a surface with a clipper attached; the ordinary
// blit handles that case.
inline constexpr HRESULT DDERR_BLTFASTCANTCLIP = MakeDDResult(574);
inline constexpr HRESULT DDERR_NOBLTHW = MakeDDResult(575);
inline constexpr HRESULT DDERR_NODDROPSHW = MakeDDResult(576);
inline constexpr HRESULT DDERR_OVERLAYNOTVISIBLE = MakeDDResult(577);
inline constexpr HRESULT DDERR_NOOVERLAYDEST = MakeDDResult(578);
inline constexpr HRESULT DDERR_INVALIDPOSITION = MakeDDResult(579);
inline constexpr HRESULT DDERR_NOTAOVERLAYSURFACE = MakeDDResult(580);
inline constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = MakeDDResult(581);
// Flipping needs a chain of attached buffers, which a lone surface does not have.
inline constexpr HRESULT DDERR_NOTFLIPPABLE = MakeDDResult(582);
inline constexpr HRESULT DDERR_CANTDUPLICATE = MakeDDResult(583);
// Reports an unlock without a matching lock, the reverse of the locked-surface codes 160 and 430.
inline constexpr HRESULT DDERR_NOTLOCKED = MakeDDResult(584);
inline constexpr HRESULT DDERR_CANTCREATEDC = MakeDDResult(585);
inline constexpr HRESULT DDERR_NODC = MakeDDResult(586);
// The surface was made under another display mode and cannot be restored in this one; it has to be
// created again.
inline constexpr HRESULT DDERR_WRONGMODE = MakeDDResult(587);
// The surface came into being as part of a chain, so it is restored through the surface that was
// created explicitly.
inline constexpr HRESULT DDERR_IMPLICITLYCREATED = MakeDDResult(588);
inline constexpr HRESULT DDERR_NOTPALETTIZED = MakeDDResult(589);
inline constexpr HRESULT DDERR_UNSUPPORTEDMODE = MakeDDResult(590);
inline constexpr HRESULT DDERR_NOMIPMAPHW = MakeDDResult(591);
inline constexpr HRESULT DDERR_INVALIDSURFACETYPE = MakeDDResult(592);
inline constexpr HRESULT DDERR_NOOPTIMIZEHW = MakeDDResult(600);
inline constexpr HRESULT DDERR_NOTLOADED = MakeDDResult(601);
inline constexpr HRESULT DDERR_NOFOCUSWINDOW = MakeDDResult(602);
inline constexpr HRESULT DDERR_NOTONMIPMAPSUBLEVEL = MakeDDResult(603);
// A surface gives out one device context at a time; the first must be released before another is
// asked for.
inline constexpr HRESULT DDERR_DCALREADYCREATED = MakeDDResult(620);
inline constexpr HRESULT DDERR_NONONLOCALVIDMEM = MakeDDResult(630);
inline constexpr HRESULT DDERR_CANTPAGELOCK = MakeDDResult(640);
inline constexpr HRESULT DDERR_CANTPAGEUNLOCK = MakeDDResult(660);
inline constexpr HRESULT DDERR_NOTPAGELOCKED = MakeDDResult(680);
// The caller's buffer was too small for all the data, so the call can be repeated with a larger
// one.
inline constexpr HRESULT DDERR_MOREDATA = MakeDDResult(690);
inline constexpr HRESULT DDERR_EXPIRED = MakeDDResult(691);
// This and the next code belong to DirectDraw's mode testing and steer its loop. Both are
// negative, so a plain Failed check would take the end of a test for an error.
inline constexpr HRESULT DDERR_TESTFINISHED = MakeDDResult(692);
inline constexpr HRESULT DDERR_NEWMODE = MakeDDResult(693);
inline constexpr HRESULT DDERR_D3DNOTINITIALIZED = MakeDDResult(694);
inline constexpr HRESULT DDERR_VIDEONOTACTIVE = MakeDDResult(695);
inline constexpr HRESULT DDERR_NOMONITORINFORMATION = MakeDDResult(696);
inline constexpr HRESULT DDERR_NODRIVERSUPPORT = MakeDDResult(697);
// The last DirectDraw code, 699; the Direct3D codes continue from 700 under the same base, so a
// new DirectDraw number must not run into them.
inline constexpr HRESULT DDERR_DEVICEDOESNTOWNSURFACE = MakeDDResult(699);

// Direct3D 7.
inline constexpr HRESULT D3DERR_BADMAJORVERSION = MakeDDResult(700);
inline constexpr HRESULT D3DERR_BADMINORVERSION = MakeDDResult(701);
inline constexpr HRESULT D3DERR_INVALID_DEVICE = MakeDDResult(705);
inline constexpr HRESULT D3DERR_INITFAILED = MakeDDResult(706);
inline constexpr HRESULT D3DERR_DEVICEAGGREGATED = MakeDDResult(707);
inline constexpr HRESULT D3DERR_TEXTURE_NO_SUPPORT = MakeDDResult(720);
inline constexpr HRESULT D3DERR_TEXTURE_CREATE_FAILED = MakeDDResult(721);
inline constexpr HRESULT D3DERR_TEXTURE_DESTROY_FAILED = MakeDDResult(722);
inline constexpr HRESULT D3DERR_TEXTURE_LOCK_FAILED = MakeDDResult(723);
inline constexpr HRESULT D3DERR_TEXTURE_UNLOCK_FAILED = MakeDDResult(724);
inline constexpr HRESULT D3DERR_TEXTURE_LOAD_FAILED = MakeDDResult(725);
inline constexpr HRESULT D3DERR_TEXTURE_SWAP_FAILED = MakeDDResult(726);
// Codes 727 and 728 are opposites: the first meets a texture that is locked when it should not be,
// the second one that is not locked when it should be.
inline constexpr HRESULT D3DERR_TEXTURE_LOCKED = MakeDDResult(727);
inline constexpr HRESULT D3DERR_TEXTURE_NOT_LOCKED = MakeDDResult(728);
inline constexpr HRESULT D3DERR_TEXTURE_GETSURF_FAILED = MakeDDResult(729);
inline constexpr HRESULT D3DERR_MATRIX_CREATE_FAILED = MakeDDResult(730);
inline constexpr HRESULT D3DERR_MATRIX_DESTROY_FAILED = MakeDDResult(731);
inline constexpr HRESULT D3DERR_MATRIX_SETDATA_FAILED = MakeDDResult(732);
inline constexpr HRESULT D3DERR_MATRIX_GETDATA_FAILED = MakeDDResult(733);
inline constexpr HRESULT D3DERR_SETVIEWPORTDATA_FAILED = MakeDDResult(734);
inline constexpr HRESULT D3DERR_INVALIDCURRENTVIEWPORT = MakeDDResult(735);
inline constexpr HRESULT D3DERR_INVALIDPRIMITIVETYPE = MakeDDResult(736);
inline constexpr HRESULT D3DERR_INVALIDVERTEXTYPE = MakeDDResult(737);
inline constexpr HRESULT D3DERR_TEXTURE_BADSIZE = MakeDDResult(738);
inline constexpr HRESULT D3DERR_INVALIDRAMPTEXTURE = MakeDDResult(739);
inline constexpr HRESULT D3DERR_MATERIAL_CREATE_FAILED = MakeDDResult(740);
inline constexpr HRESULT D3DERR_MATERIAL_DESTROY_FAILED = MakeDDResult(741);
inline constexpr HRESULT D3DERR_MATERIAL_SETDATA_FAILED = MakeDDResult(742);
inline constexpr HRESULT D3DERR_MATERIAL_GETDATA_FAILED = MakeDDResult(743);
inline constexpr HRESULT D3DERR_INVALIDPALETTE = MakeDDResult(744);
// This code and the next name opposite demands on where the depth buffer lives, so swapping them
// would send a fallback the wrong way.
inline constexpr HRESULT D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY = MakeDDResult(745);
inline constexpr HRESULT D3DERR_ZBUFF_NEEDS_VIDEOMEMORY = MakeDDResult(746);
inline constexpr HRESULT D3DERR_SURFACENOTINVIDMEM = MakeDDResult(747);
inline constexpr HRESULT D3DERR_LIGHT_SET_FAILED = MakeDDResult(750);
inline constexpr HRESULT D3DERR_LIGHTHASVIEWPORT = MakeDDResult(751);
inline constexpr HRESULT D3DERR_LIGHTNOTINTHISVIEWPORT = MakeDDResult(752);
// A scene was begun inside another; the next code is its counterpart, ending or using a scene when
// none is open.
inline constexpr HRESULT D3DERR_SCENE_IN_SCENE = MakeDDResult(760);
inline constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = MakeDDResult(761);
inline constexpr HRESULT D3DERR_SCENE_BEGIN_FAILED = MakeDDResult(762);
inline constexpr HRESULT D3DERR_SCENE_END_FAILED = MakeDDResult(763);
// This pair concerns the begin and end of a primitive, not of a scene, which codes 760 to 763
// cover.
inline constexpr HRESULT D3DERR_INBEGIN = MakeDDResult(770);
inline constexpr HRESULT D3DERR_NOTINBEGIN = MakeDDResult(771);
inline constexpr HRESULT D3DERR_NOVIEWPORTS = MakeDDResult(772);
inline constexpr HRESULT D3DERR_VIEWPORTDATANOTSET = MakeDDResult(773);
inline constexpr HRESULT D3DERR_VIEWPORTHASNODEVICE = MakeDDResult(774);
inline constexpr HRESULT D3DERR_NOCURRENTVIEWPORT = MakeDDResult(775);
// The numbers jump from 775 to 2048, which is 0x800, giving 0x88760800. The base is unchanged, so
// the builder is too.
inline constexpr HRESULT D3DERR_INVALIDVERTEXFORMAT = MakeDDResult(2048);
inline constexpr HRESULT D3DERR_COLORKEYATTACHED = MakeDDResult(2050);
inline constexpr HRESULT D3DERR_VERTEXBUFFEROPTIMIZED = MakeDDResult(2060);
inline constexpr HRESULT D3DERR_VBUF_CREATE_FAILED = MakeDDResult(2061);
inline constexpr HRESULT D3DERR_VERTEXBUFFERLOCKED = MakeDDResult(2062);
inline constexpr HRESULT D3DERR_VERTEXBUFFERUNLOCKFAILED = MakeDDResult(2063);
inline constexpr HRESULT D3DERR_ZBUFFER_NOTPRESENT = MakeDDResult(2070);
inline constexpr HRESULT D3DERR_STENCILBUFFER_NOTPRESENT = MakeDDResult(2071);
inline constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeDDResult(2072);
// From here to 732, apart from the gap at 2080, the codes mostly describe texture stage and render
// state settings that the device cannot carry out together. Simpler settings, not a repeated call,
// are the way past them.
inline constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MakeDDResult(2073);
inline constexpr HRESULT D3DERR_UNSUPPORTEDCOLORARG = MakeDDResult(2074);
inline constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = MakeDDResult(2075);
inline constexpr HRESULT D3DERR_UNSUPPORTEDALPHAARG = MakeDDResult(2076);
inline constexpr HRESULT D3DERR_TOOMANYOPERATIONS = MakeDDResult(2077);
inline constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = MakeDDResult(2078);
inline constexpr HRESULT D3DERR_UNSUPPORTEDFACTORVALUE = MakeDDResult(2079);
inline constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = MakeDDResult(2081);
inline constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MakeDDResult(2082);
inline constexpr HRESULT D3DERR_TOOMANYPRIMITIVES = MakeDDResult(2083);
inline constexpr HRESULT D3DERR_INVALIDMATRIX = MakeDDResult(2084);
inline constexpr HRESULT D3DERR_TOOMANYVERTICES = MakeDDResult(2085);
inline constexpr HRESULT D3DERR_CONFLICTINGTEXTUREPALETTE = MakeDDResult(2086);
inline constexpr HRESULT D3DERR_INVALIDSTATEBLOCK = MakeDDResult(2100);
// Raised when a call is not allowed while a state block is being recorded; the next code is for
// ending a recording that was never begun.
inline constexpr HRESULT D3DERR_INBEGINSTATEBLOCK = MakeDDResult(2101);
inline constexpr HRESULT D3DERR_NOTINBEGINSTATEBLOCK = MakeDDResult(2102);

// DirectSound names of generic codes.
inline constexpr HRESULT DSERR_GENERIC = E_FAIL;
// The DirectSound names come after the generic codes because each alias needs its constant
// declared first.
inline constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
// Only DirectSound has an alias for this generic code here; DirectDraw has none.
inline constexpr HRESULT DSERR_NOAGGREGATION = CLASS_E_NOAGGREGATION;
inline constexpr HRESULT DSERR_NOINTERFACE = E_NOINTERFACE;

// DirectSound.
inline constexpr HRESULT DSERR_ALLOCATED = MakeDSResult(10);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = MakeDSResult(30);
inline constexpr HRESULT DSERR_INVALIDCALL = MakeDSResult(50);
// The cooperative level is too low for the call, so raising it, not repeating the call, is the
// remedy.
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = MakeDSResult(70);
inline constexpr HRESULT DSERR_BADFORMAT = MakeDSResult(100);
inline constexpr HRESULT DSERR_NODRIVER = MakeDSResult(120);
// Code 130 here, while DirectDraw's name for the same condition is code 5 under its own base, so
// the two never compare equal.
inline constexpr HRESULT DSERR_ALREADYINITIALIZED = MakeDSResult(130);
// Code 150 gives 0x88780096. As with a lost surface, restoring the buffer returns its memory but
// not its sound, which has to be written again.
inline constexpr HRESULT DSERR_BUFFERLOST = MakeDSResult(150);
inline constexpr HRESULT DSERR_OTHERAPPHASPRIO = MakeDSResult(160);
inline constexpr HRESULT DSERR_UNINITIALIZED = MakeDSResult(170);

} // namespace Platform
