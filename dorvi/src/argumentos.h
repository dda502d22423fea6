// The command line of NuvraDorvi, from the first launch or handed over by a later one.
#pragma once

#include <span>
#include <string>

#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

struct DecisaoArgumentos {
    enum class Acao { abrir, nada, mostrar } acao;
    std::string id;  // the program to open, for `abrir`
    bool operator==(const DecisaoArgumentos&) const = default;
};

// The three rules, first match only: "--abrir" followed by anything opens that; else
// "--bandeja" anywhere keeps the window hidden; else the window is shown.
DecisaoArgumentos decidir_argumentos(std::span<const std::string> argumentos);

// Carries the decision out; a program that cannot be opened brings the window forward and
// sends "pedido" so the page can offer it. Every failure is absorbed.
void tratar_argumentos(Aplicativo& app, std::span<const std::string> argumentos);

}  // namespace nuvra::dorvi
