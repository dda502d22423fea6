// Test hook: with NUVRA_DORVI_TESTE_EVENTOS naming a file, the page's place is taken by a
// recorder that appends each event as a line "<name> <payload>", so tests see what the page
// would have received. Without the variable the window stays as plain as in a release build.
#include <cstdio>
#include <cstdlib>

#include "dorvi/src/windows/vista_web.h"

namespace nuvra::dorvi {

namespace {

class VistaRegistro final : public VistaWeb {
  public:
    explicit VistaRegistro(std::wstring arquivo) : arquivo_(std::move(arquivo)) {}
    void emitir(std::string_view evento, const nlohmann::ordered_json& payload) override {
        if (FILE* saida = _wfopen(arquivo_.c_str(), L"ab")) {
            std::fprintf(saida, "%.*s %s\n", static_cast<int>(evento.size()), evento.data(),
                         payload.dump().c_str());
            std::fclose(saida);
        }
    }

  private:
    std::wstring arquivo_;
};

}  // namespace

std::unique_ptr<VistaWeb> criar_vista_web(HWND) {
    const wchar_t* arquivo = _wgetenv(L"NUVRA_DORVI_TESTE_EVENTOS");
    if (arquivo == nullptr || *arquivo == L'\0') return nullptr;
    return std::make_unique<VistaRegistro>(arquivo);
}

}  // namespace nuvra::dorvi
