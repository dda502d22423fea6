// The Windows build has no web view to put in the window.
#include "dorvi/src/windows/vista_web.h"

namespace nuvra::dorvi {

std::unique_ptr<VistaWeb> criar_vista_web(HWND) {
    return nullptr;
}

}  // namespace nuvra::dorvi
