// What the tray's events and menu items do, without the notification area: which event shows
// the window, and that "Fechar" ends the app with 0 (the menu itself cannot be clicked from a
// test under Wine).
#include <gtest/gtest.h>

#include <optional>

#include "app_falso.h"
#include "dorvi/src/windows/bandeja.h"

namespace nuvra::dorvi::teste {
namespace {

class AppQueEncerra : public AppFalso {
  public:
    void encerrar(int codigo) override { codigo_ = codigo; }
    std::optional<int> codigo_;
};

TEST(BandejaWindows, SoOSoltarDoBotaoEsquerdoMostraAJanela) {
    struct Caso {
        const char* nome;
        UINT evento;
        int mostradas;
    };
    for (const auto& c :
         {Caso{"soltar o esquerdo", WM_LBUTTONUP, 1}, Caso{"apertar o esquerdo", WM_LBUTTONDOWN, 0},
          Caso{"clique duplo", WM_LBUTTONDBLCLK, 0}, Caso{"apertar o direito", WM_RBUTTONDOWN, 0},
          Caso{"soltar o do meio", WM_MBUTTONUP, 0}, Caso{"passar por cima", WM_MOUSEMOVE, 0}}) {
        AppQueEncerra app;
        ao_clicar_bandeja(app, nullptr, c.evento);
        EXPECT_EQ(app.janelas_mostradas, c.mostradas) << c.nome;
        EXPECT_FALSE(app.codigo_) << c.nome;
    }
}

TEST(BandejaWindows, AbrirMostraFecharEncerraComZero) {
    AppQueEncerra app;
    ao_escolher_menu(app, static_cast<UINT>(ItemMenu::abrir));
    EXPECT_EQ(app.janelas_mostradas, 1);
    EXPECT_FALSE(app.codigo_);
    ao_escolher_menu(app, 99);
    EXPECT_EQ(app.janelas_mostradas, 1);
    EXPECT_FALSE(app.codigo_);
    ao_escolher_menu(app, static_cast<UINT>(ItemMenu::fechar));
    EXPECT_EQ(app.codigo_, 0);
}

}  // namespace
}  // namespace nuvra::dorvi::teste
