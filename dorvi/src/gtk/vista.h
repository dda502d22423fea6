// The page's view. The build links one of two files for it: vista.cpp in a release build,
// vista_ganchos.cpp in a test build, whose view the window and end-to-end tests can drive.
#pragma once

#include <webkit2/webkit2.h>

namespace nuvra::dorvi {

// A new view in `contexto`, not yet holding the page; null when WebKit makes none.
WebKitWebView* nova_vista(WebKitWebContext* contexto);

}  // namespace nuvra::dorvi
