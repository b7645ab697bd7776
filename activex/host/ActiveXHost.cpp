#include "activex/host/ActiveXHost.h"

#include "activex/registry/Guid.h"

#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <vector>

namespace activex {
namespace {
constexpr int kSheetFrame = 4;
} // namespace

ActiveXHost::ActiveXHost(const ClassesStore& store) : m_store(store) {}

ActiveXHost::~ActiveXHost() = default;

std::string ActiveXHost::ClassOf(const std::string& progId) const {
    return m_store.Value(progId + "\\CLSID");
}

std::string ActiveXHost::ModuleOf(const std::string& clsid) const {
    return m_store.Value("CLSID\\" + clsid + "\\InprocServer32");
}

ZelkClassFactory* ActiveXHost::FactoryOf(const std::string& clsid, std::string& error) {
    const std::optional<ZelkGuid> guid = ParseGuid(clsid);
    const std::string path = ModuleOf(clsid);
    if (!guid || path.empty()) {
        error = "类没有注册：" + clsid;
        return nullptr;
    }
    auto& module = m_modules[path];
    if (!module && !(module = ControlModule::Load(path, error))) {
        m_modules.erase(path);
        return nullptr;
    }
    ZelkClassFactory* factory = nullptr;
    const ZELK_HRESULT result = module->GetClassObject(*guid, &factory);
    if (result < 0 || factory == nullptr) {
        error = "控件不提供类" + clsid;
        return nullptr;
    }
    return factory;
}

QWidget* ActiveXHost::Create(const std::string& clsid, QWidget* parent, std::string& error) {
    ZelkClassFactory* factory = FactoryOf(clsid, error);
    if (factory == nullptr) {
        return nullptr;
    }
    void* object = nullptr;
    const ZELK_HRESULT result = factory->CreateInstance(factory, parent, &kIID_IUnknown, &object);
    factory->Release(factory);
    if (result < 0 || object == nullptr) {
        error = "无法创建控件" + clsid;
        return nullptr;
    }
    return static_cast<QWidget*>(object);
}

QWidget* ActiveXHost::CreateControl(const std::string& progId, QWidget* parent, std::string& error) {
    const std::string clsid = ClassOf(progId);
    if (clsid.empty()) {
        error = "控件没有注册：" + progId;
        return nullptr;
    }
    return Create(clsid, parent, error);
}

QWidget* ActiveXHost::CreatePropertySheet(const std::string& progId, QWidget* parent, std::string& error) {
    const std::string clsid = ClassOf(progId);
    ZelkClassFactory* factory = clsid.empty() ? nullptr : FactoryOf(clsid, error);
    if (factory == nullptr) {
        error = error.empty() ? "控件没有注册：" + progId : error;
        return nullptr;
    }
    uint32_t count = 0;
    factory->GetPropertyPages(factory, nullptr, &count);
    std::vector<ZelkGuid> pages(count);
    const ZELK_HRESULT listed = factory->GetPropertyPages(factory, pages.data(), &count);
    factory->Release(factory);
    if (listed != ZELK_S_OK) {
        error = "无法读取控件的属性页";
        return nullptr;
    }
    auto* sheet = new QTabWidget(parent);
    QSize largest;
    for (const ZelkGuid& page : pages) {
        QWidget* widget = Create(GuidText(page), sheet, error);
        if (widget == nullptr) {
            delete sheet;
            return nullptr;
        }
        // The sheet takes the size of its largest page, as the pages' templates give them.
        largest = largest.expandedTo(widget->size());
        sheet->addTab(widget, widget->windowTitle());
    }
    sheet->resize(largest.width() + kSheetFrame, largest.height() + sheet->tabBar()->sizeHint().height() + kSheetFrame);
    return sheet;
}

} // namespace activex
