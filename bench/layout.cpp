// LoadLayout plus UnloadAll of a layout of 100, 500 and 1,000 widgets served
// from the document cache, against TinyXML parsing the same document text:
// entering a scene again should cost little more than reading its file once.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <tinyxml.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "engine/layout/hxDocumentCache.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidgetEx.h"
#include "platform/system/Trace.h"
#include "storage/GroupFileStore.h"

namespace {

// A row's position is the index that GetPropertyAt and SetPropertyAt receive: Text is the eighth
// row, so both test for 7. Putting a row before it means changing that number in both. The null
// name ends the table.
const hxPropertyDesc kRows[] = {
    {"Top", 3}, {"Left", 3}, {"Width", 1}, {"Height", 1}, {"zOrder", 1},
    {"Visible", 1}, {"Layer", 1}, {"Text", 0}, {nullptr, 0},
};

class BenchWidget : public hxWidgetEx<Glim::Widget> {
public:
    // The base gets the address of one table shared by all widgets of this class. As a
    // function-local static, it is built on first use and outlives every widget.
    explicit BenchWidget(const hxWidgetCreateInfo& info) : hxWidgetEx<Glim::Widget>(info, &Table()) {}
    static const hxPropertyTable& Table()
    {
        static const hxPropertyTable table(kRows);
        return table;
    }
    void GetPropertyAt(int index, std::string& text) override
    {
        if (!GetCommonProperty(index, text) && index == 7)
            text = m_sText;
    }
    void SetPropertyAt(int index, const char* text, int flags) override
    {
        // The common handler goes first, and only an index it declines reaches the test for 7. The
        // old text is passed in and replaced by whatever the helper returns.
        if (!SetCommonProperty(index, text, flags) && index == 7)
            m_sText = hxAssignStringProperty(*this, index, text, m_sText, flags);
    }
    std::string m_sText;
};

// Writes one Screen widget plus the requested number of Bench widgets, so 100 gives 101 elements.
// For i = 20 the values are Top 20.500000, Left 60.000000, zOrder 6 and Layer 6.
std::string LayoutText(int widgets)
{
    std::string text = "<?xml version=\"1.0\" ?>\n<WidgetLayout version=\"1\">\n"
                       "<Widget class=\"Screen\" name=\"Screen\"><Color value=\"0xff000000\" /></Widget>\n";
    for (int i = 0; i < widgets; ++i) {
        const std::string n = std::to_string(i);
        text += "<Widget class=\"Bench\" name=\"Item" + n + "\" editorHidden=\"0\" editorFrozen=\"0\">"
                "<Top value=\"" + n + ".500000\" /><Left value=\"" + std::to_string(i * 3) + ".000000\" />"
                "<Width value=\"64\" /><Height value=\"32\" /><zOrder value=\"" + std::to_string(i % 7) + "\" />"
                "<Visible value=\"1\" /><Layer value=\"" + std::to_string(i % 14) + "\" />"
                "<Text value=\"label " + n + "\" /></Widget>\n";
    }
    return text + "</WidgetLayout>\n";
}

struct Engine {
    Engine()
    {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/velmora_layout_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        folder = pattern;
        Glim::GroupFileStore::Init(folder + "\\");
        // No application: deletions happen at once, inside the measured call.
        // The trace lines of every load go nowhere, as to a debugger nobody
        // reads, instead of a terminal.
        Platform::SetTraceSink([](std::string_view) {});
        hxInitEngine(nullptr, false);
        // The generated layouts name the class "Bench", so this factory must be registered before
        // the first LoadLayout.
        hxRegisterWidgetClass("Bench", [](const hxWidgetCreateInfo* info) -> std::unique_ptr<hxWidget> {
            return std::make_unique<BenchWidget>(*info);
        });
    }
    ~Engine()
    {
        hxShutdownEngine();
        Glim::GroupFileStore::Shutdown();
        // The folder goes last, once the engine and the store rooted in it have shut down.
        std::system(("rm -rf " + folder).c_str());
    }
    std::string Write(int widgets)
    {
        const std::string name = "layout" + std::to_string(widgets) + ".xml";
        FILE* file = std::fopen((folder + "/" + name).c_str(), "wb");
        const std::string text = LayoutText(widgets);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        // The name is relative to the folder, since the store was started with that folder as its
        // base.
        return name;
    }
    std::string folder;
};

} // namespace

int main(int argc, char** argv)
{
    // Declared before the pairs, so it is destroyed after them.
    Engine engine;
    Bench::Pairs pairs;
    for (int widgets : {100, 500, 1000}) {
        const std::string path = engine.Write(widgets);
        // This untimed load proves the file usable and does the first read, leaving the timed
        // loads to the cache.
        if (!g_pLayoutManager->LoadLayout(path.c_str(), true)) {
            std::fprintf(stderr, "%s did not load\n", path.c_str());
            return 1;
        }
        g_pLayoutManager->UnloadAll();
        // Both callables run later, inside Run, so they hold copies: a reference to the loop's
        // path would dangle. The text is built at capture, which keeps its generation out of the
        // parse time.
        pairs.Add("LoadLayout + UnloadAll, " + std::to_string(widgets) + " widgets", "TinyXML parse", Bench::kNoGoal,
                  [path] {
                      g_pLayoutManager->LoadLayout(path.c_str(), true);
                      g_pLayoutManager->UnloadAll();
                  },
                  [text = LayoutText(widgets)] {
                      TiXmlDocument document;
                      document.Parse(text.c_str());
                      Bench::Keep(document.RootElement());
                  });
    }
    return pairs.Run(argc, argv);
}
