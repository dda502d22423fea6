// Test hook: with NUVRA_DORVI_TESTE_EVENTOS naming a file, the page's place is taken by a
// recorder that appends each event as a line "<name> <payload>", so tests see what the page
// would have received. Without the variable the page comes from WebView2, as in a release build.
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "dorvi/src/windows/vista_web.h"

namespace nuvra::dorvi {

namespace {

class VistaRegistro final : public VistaWeb {
  public:
    explicit VistaRegistro(std::wstring arquivo) : arquivo_(std::move(arquivo)) {}
    void entregar(const std::string& mensagem) override {
        const auto valor = nlohmann::ordered_json::parse(mensagem, nullptr, false);
        if (!valor.is_object() || !valor.contains("evento")) return;
        if (FILE* saida = _wfopen(arquivo_.c_str(), L"ab")) {
            std::fprintf(saida, "%s %s\n", valor["evento"].get<std::string>().c_str(),
                         valor["payload"].dump().c_str());
            std::fclose(saida);
        }
    }

  private:
    std::wstring arquivo_;
};

}  // namespace

Resultado<std::unique_ptr<VistaWeb>> criar_vista_web(HWND janela, AplicativoShell& app) {
    const wchar_t* arquivo = _wgetenv(L"NUVRA_DORVI_TESTE_EVENTOS");
    if (arquivo == nullptr || *arquivo == L'\0') return criar_vista_webview2(janela, app);
    return std::unique_ptr<VistaWeb>(std::make_unique<VistaRegistro>(arquivo));
}

}  // namespace nuvra::dorvi
