// What the tray offers, the same in both shells: its tooltip, its two menu items and what a
// click or an item does. The shells only draw the icon and report its events here.
#pragma once

#include <array>
#include <string_view>

#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

inline constexpr std::string_view dica_bandeja = "Nuvra Dorvi";

struct ItemBandeja {
    std::string_view id;
    std::string_view texto;
};
// In menu order.
inline constexpr std::array<ItemBandeja, 2> itens_bandeja{{
    {"abrir", "Abrir o Nuvra Dorvi"},
    {"fechar", "Fechar"},
}};

// The icon's events as the shells tell them apart; only the left button's release shows the
// window (a double click does so through the releases it holds).
enum class EventoBandeja { esquerdo_solto, outro };

void ao_clicar_bandeja(Aplicativo& app, EventoBandeja evento);
// "abrir" shows the window, "fechar" ends the application with 0, any other id does nothing.
void ao_escolher_menu(Aplicativo& app, std::string_view id);

}  // namespace nuvra::dorvi
