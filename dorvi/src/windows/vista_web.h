// The web-view half of the Windows shell: the page inside the main window. The rest of the shell
// (single instance, tray, the window itself) knows it only through this.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nuvra::dorvi {

class VistaWeb {
  public:
    virtual ~VistaWeb() = default;
    // Hands an event to the page's listeners; called on the main thread only.
    virtual void emitir(std::string_view evento, const nlohmann::ordered_json& payload) = 0;
};

// The view for the main window, or none: without one the window stays plain and events to the
// page go nowhere, as they would with no listener registered.
std::unique_ptr<VistaWeb> criar_vista_web(HWND janela);

}  // namespace nuvra::dorvi
