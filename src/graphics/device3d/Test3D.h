#pragma once

// The 3-D capability test (D3DTester): before the first display set-up that
// uses Direct3D it checks video memory, the device, the texture formats and
// five blending and clipping results read back from a 100 x 100 target, and
// keeps a failure reason and a warning per adapter and memory thresholds in
// the registry key "SOFTWARE\<application key>\Test3D".
//
// Nothing escapes the test: every device failure becomes a failure reason,
// file and registry failures only choose the branch taken. Main thread,
// during the display's Init.

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "graphics/device3d/DDInterface3D.h"
#include "platform/device3d/Direct3D.h"

namespace Glim {

// True when the tests upload A8R8G8B8 textures, false for A4R4G4B4.
extern bool gTest32BitTextures;

// The render target read back: width x height words 0xAARRGGBB.
class D3DTestImage {
public:
    virtual ~D3DTestImage() = default;
    // Frees the pixels and, when both sides are at least 1, allocates new ones.
    void Resize(int32_t width, int32_t height);
    uint32_t* Pixels() { return m_pPixels.get(); }
    const uint32_t* Pixels() const { return m_pPixels.get(); }

    std::unique_ptr<uint32_t[]> m_pPixels;
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
};

// The adapter's identity through the Direct3D 8 probe of `driver`; false when
// the probe fails. The probe object lives only for the call.
bool D3DProbeAdapterOnce(Platform::Direct3DDriver& driver, std::array<uint8_t, 16>& guid, std::string& driverName,
                         std::string& description);
// The same on the process's Direct3D (the software device); the engine's
// low-end machine check reads the description through it.
bool D3DProbeAdapter(std::array<uint8_t, 16>& guid, std::string& driverName, std::string& description);

class D3DTester final : public D3DCapabilityTester {
public:
    // A device failure during the test; the message becomes the failure reason.
    class TestException : public std::exception {
    public:
        explicit TestException(std::string message) : m_sMessage(std::move(message)) {}
        const char* what() const noexcept override { return m_sMessage.c_str(); }

    private:
        std::string m_sMessage;
    };

    // `links` gives the registry, the application's key and the recorded
    // input; `driver` is the Direct3D runtime tested. Not owned.
    D3DTester(Platform::Direct3DDriver& driver, const D3DApplicationLinks& links);
    ~D3DTester() override;

    // --- D3DCapabilityTester. ---
    void SetVideoMemoryThresholds(int32_t minimumMegabytes, int32_t recommendedMegabytes) override;
    void Run(Platform::Window* window, Platform::Display* display) override;
    bool IsNewConfiguration() const override { return m_bNewConfiguration; }

    // Set-up and the checks that need no drawing; false when no drawing test
    // is to run.
    bool Prepare(Platform::Display* display, Platform::Window* window);
    bool ReadCache();
    void WriteCache();
    void ReleaseObjects();
    // The five tests in order, stopping at the first false.
    bool RunAllTests();
    bool CheckAlphaBlend();
    bool CheckAdditiveBlend();
    bool CheckAlphaAddBlend();
    bool CheckAlphaModulatedBlend();
    bool CheckClipping();
    // Whether the lists in the card-list folder accept the description.
    bool IsCardAccepted(const std::string& description) const;

    // Where "vhw.dat" and "vhwb.dat" are read: the program folder unless a
    // test says otherwise.
    void SetCardListFolder(std::string folder) { m_sCardListFolder = std::move(folder); }
    const std::string& GetCardListFolder() const { return m_sCardListFolder; }
    // The registry key of the cache.
    std::string CacheKey() const;

    Platform::Display* m_pDD7 = nullptr;  // the display's object, used for the test only
    std::shared_ptr<Platform::Surface> m_pRenderTarget;
    std::shared_ptr<Platform::Texture> m_pTexture;
    std::shared_ptr<Platform::Texture> m_pSpareTexture;
    std::unique_ptr<Platform::Direct3D> m_pD3D;
    std::unique_ptr<Platform::Device> m_pDevice;
    bool m_hKey = false;  // the cache key is open
    std::array<uint8_t, 16> m_DisplayGUID{};
    std::string m_sDriver;
    std::string m_sDescription;
    D3DTestImage m_TestImage;
    std::string m_sFailureReason;
    std::string m_sWarning;
    int32_t m_iMinVidMemory = 6;
    int32_t m_iRecVidMemory = 14;
    bool m_bUseRegistry = true;
    bool m_bWriteCache = false;
    bool m_bNewConfiguration = false;
    int32_t m_iDriverYear = 0;

private:
    // One blend test of the table: states, two draws, capture, comparison.
    struct BlendCase;
    bool RunBlendTest(const BlendCase& test);
    void BeginTestScene(const char* srcBlendText, uint32_t srcBlend, const char* destBlendText, uint32_t destBlend,
                        bool modulateAlpha);
    // Draws width x height ARGB pixels at (offsetX, offsetY) in 64 x 64 blocks.
    void DrawTestImage(const uint32_t* pixels, int32_t width, int32_t height, int32_t offsetX, int32_t offsetY,
                       uint32_t vertexColor);
    void CaptureRenderTarget();
    void Throw(const char* operation, Platform::HRESULT result) const;
    void ThrowOnFailure(const char* operation, Platform::HRESULT result) const;
    // Reads the video memory and sets the failure or warning; false on failure.
    bool CheckVideoMemory();
    void ReadDriverYear();
    std::string ListPath(const char* name) const;

    Platform::Direct3DDriver& m_Driver;
    D3DApplicationLinks m_Links;
    std::string m_sCardListFolder;
};

}  // namespace Glim
