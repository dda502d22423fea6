// What differs between the systems in the app's own update: the keys under which the update
// manifest names this build's setup program, and how the service runs that program.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuvra::plataforma {

// The keys of `platforms` in the update manifest, in the order they are looked for.
std::span<const std::string_view> chaves_atualizacao();

// The arguments the setup program runs with (an unattended install).
std::vector<std::string> argumentos_instalador();

}  // namespace nuvra::plataforma
