// A release build: a plain view, which nothing outside the app can drive.
#include "dorvi/src/gtk/vista.h"

namespace nuvra::dorvi {

WebKitWebView* nova_vista(WebKitWebContext*) {
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, nullptr));
}

}  // namespace nuvra::dorvi
