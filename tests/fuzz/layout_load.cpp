// Feeds raw bytes to the layout loader as a layout file of the program
// folder, then saves what loaded and unloads it. Checks that a failed load
// leaves exactly the widgets that were there before, that a successful one
// can be saved, and that unloading leaves only widgets of class "Screen".

#include "engine/layout/hxDocumentCache.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidgetEx.h"
#include "storage/GroupFileStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A class with the shared rows and raw data, as the rope keeps its points.
const hxPropertyDesc kRows[] = {
    {"Top", 3}, {"Left", 3}, {"Width", 1}, {"Height", 1}, {"zOrder", 1},
    {"Visible", 1}, {"Layer", 1}, {"Text", 0}, {nullptr, 0},
};

class FuzzWidget : public hxWidgetEx<Glim::Widget> {
public:
    explicit FuzzWidget(const hxWidgetCreateInfo& info) : hxWidgetEx<Glim::Widget>(info, &Table()) {}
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
        if (!SetCommonProperty(index, text, flags) && index == 7)
            m_sText = hxAssignStringProperty(*this, index, text, m_sText, flags);
    }
    int GetRawDataCount() override { return static_cast<int>(m_raw.size()); }
    std::string GetRawData(int index) override { return m_raw[static_cast<size_t>(index)]; }
    void SetRawData(int index, std::string text) override
    {
        if (static_cast<size_t>(index) >= m_raw.size())
            m_raw.resize(static_cast<size_t>(index) + 1);
        m_raw[static_cast<size_t>(index)] = std::move(text);
    }

    std::string m_sText;
    std::vector<std::string> m_raw;
};

std::string g_folder;

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const auto& entry : g_pLayoutManager->GetWidgets())
        names.push_back(entry.first);
    return names;
}

void Start()
{
    char pattern[] = "/tmp/velmora_layout_fuzz_XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        abort();
    g_folder = pattern;
    Glim::GroupFileStore::Init(g_folder + "\\");
    // No application: deleted widgets go at once.
    hxInitEngine(nullptr, false);
    hxRegisterWidgetClass("Probe", [](const hxWidgetCreateInfo* info) -> std::unique_ptr<hxWidget> {
        return std::make_unique<FuzzWidget>(*info);
    });
    g_pLayoutManager->CreateWidget("Screen", "Screen", nullptr, "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_folder.empty())
        Start();
    g_pLayoutManager->CreateWidget("Probe", "Keep", nullptr, "");
    const std::vector<std::string> before = Names();

    const std::string path = g_folder + "/in.xml";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    g_pDocumentCache->Evict("in.xml");

    if (g_pLayoutManager->LoadLayout("in.xml", (size & 1) != 0)) {
        if (!g_pLayoutManager->SaveLayout("out.xml"))
            abort();
    } else if (Names() != before) {
        abort();
    }
    // Widgets of class "Screen" survive UnloadAll; the file may have made
    // more of them than the one named "Screen".
    g_pLayoutManager->UnloadAll();
    for (const std::string& name : Names()) {
        if (std::string(g_pLayoutManager->FindWidget(name.c_str())->GetClassName()) != "Screen")
            abort();
        if (name != "Screen")
            g_pLayoutManager->DeleteWidget(name.c_str());
    }
    if (Names() != std::vector<std::string>{"Screen"})
        abort();
    return 0;
}
