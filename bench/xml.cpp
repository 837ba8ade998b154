// Loading a layout-sized XML document (about 1 MB) through the file store,
// loose and from a group pack, beside TinyXML parsing the same bytes from
// memory. The ratio is the cost of the store path: the read, the copy into
// memory and the line-end pass.

#include "BenchSupport.h"
#include "storage/GroupFileStore.h"
#include "storage/GroupPack.h"
#include "storage/XmlDocument.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kDocumentBytes = 1 << 20;
constexpr const char* kLayoutName = "layouts\\bench.xml";

struct BenchData {
    std::filesystem::path root;
    std::string looseFolder;   // program form, ending in '\'
    std::string packFolder;
    std::string bytes;
};

BenchData g_data;

// Screens of widgets, each with attributes, an animation and a text, the
// shape of the game's layout files.
std::string MakeLayout(size_t targetBytes)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<layout name=\"bench\" version=\"3\">\r\n";
    for (int screen = 0; text.size() < targetBytes; ++screen) {
        const std::string screenName = "screen_" + std::to_string(screen);
        text += "    <screen name=\"" + screenName + "\" x=\"0\" y=\"0\" width=\"1024\" height=\"768\" music=\"music\\" +
            screenName + ".ogg\">\r\n";
        for (int widget = 0; widget < 24; ++widget) {
            const std::string id = std::to_string(widget);
            text += "        <widget name=\"item_" + id + "\" type=\"image\" x=\"" + std::to_string(widget * 37 % 900) +
                "\" y=\"" + std::to_string(widget * 53 % 700) + "\" width=\"120\" height=\"48\" image=\"images\\" +
                screenName + "\\item_" + id + ".png\" alpha=\"255\" flags=\"61\">\r\n";
            text += "            <anim name=\"glow\" frames=\"8\" delay=\"40\" loop=\"1\" />\r\n";
            text += "            <text font=\"main\" colour=\"0xFFEECC\">Item " + id + " &amp; more</text>\r\n";
            text += "        </widget>\r\n";
        }
        text += "    </screen>\r\n";
    }
    text += "</layout>\r\n";
    return text;
}

bool SetUpData()
{
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    g_data.root = std::filesystem::temp_directory_path() / ("velmora_bench_xml_" + std::to_string(stamp));
    const std::filesystem::path loose = g_data.root / "loose";
    const std::filesystem::path packed = g_data.root / "packed";
    std::filesystem::create_directories(loose / "layouts");
    std::filesystem::create_directories(packed);
    g_data.looseFolder = loose.string() + "\\";
    g_data.packFolder = packed.string() + "\\";
    g_data.bytes = MakeLayout(kDocumentBytes);

    std::ofstream((loose / "layouts" / "bench.xml").string(), std::ios::binary) << g_data.bytes;
    const Glim::GroupFileStore::PackInput input {
        kLayoutName, 1, std::vector<uint8_t>(g_data.bytes.begin(), g_data.bytes.end())
    };
    return Glim::GroupFileStore::WriteGroupPack((packed / "bench.grp").string(), std::span(&input, 1)).Ok();
}

// Loads the layout through the store on `folder`, switching the store there
// outside the timing when another case used it last.
void LoadThroughStore(const std::string& folder)
{
    static std::string current;
    if (current != folder) {
        Bench::Untimed([&] { Glim::GroupFileStore::Init(folder); });
        current = folder;
    }
    TiXmlDocument document;
    if (!Glim::LoadXmlDocument(document, kLayoutName)) {
        std::fprintf(stderr, "%s\n", document.ErrorDesc());
        std::exit(1);
    }
    Bench::Keep(document.RootElement());
}

} // namespace

int main(int argc, char** argv)
{
    if (!SetUpData()) {
        std::fprintf(stderr, "bench_xml: cannot write the test data below %s\n", g_data.root.string().c_str());
        return 1;
    }
    std::printf("document: %zu bytes\n", g_data.bytes.size());
    {
        TiXmlDocument document;
        document.Parse(g_data.bytes.c_str());
        if (document.Error()) {
            std::fprintf(stderr, "bench_xml: %s\n", document.ErrorDesc());
            return 1;
        }
    }
    auto parse = [] {
        TiXmlDocument document;
        document.Parse(g_data.bytes.c_str());
        Bench::Keep(document.RootElement());
    };
    Bench::Pairs pairs;
    pairs.Add("1 MB layout through the store, loose", "TinyXML parse from memory", Bench::kNoGoal,
              [] { LoadThroughStore(g_data.looseFolder); }, parse);
    pairs.Add("1 MB layout through the store, packed", "TinyXML parse from memory", Bench::kNoGoal,
              [] { LoadThroughStore(g_data.packFolder); }, parse);
    const int code = pairs.Run(argc, argv);
    Glim::GroupFileStore::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_data.root, ignored);
    return code;
}
