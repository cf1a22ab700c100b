#include "gui/browser/BrowserView.h"

namespace wc {

namespace {
BrowserFactory &factory()
{
    static BrowserFactory instance;
    return instance;
}
} // namespace

void SetBrowserFactory(BrowserFactory f) { factory() = std::move(f); }

TBrowserView *CreateBrowser(QWidget *parent)
{
    if (factory())
        return factory()(parent);
    // WC_PLAIN_BROWSER=1 runs without the web engine (tests, minimal systems).
    if (qEnvironmentVariableIntValue("WC_PLAIN_BROWSER") == 1)
        return CreateTextBrowser(parent);
    return CreateWebBrowser(parent);
}

} // namespace wc
