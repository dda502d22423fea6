// How a start that cannot go on ends, the same in every start file of both shells.
#pragma once

#include <string_view>

namespace nuvra::dorvi {

// Writes "erro ao iniciar o Nuvra Dorvi: " and `descricao` to the standard error, and ends the
// process with 1.
[[noreturn]] void falhar_inicio(std::string_view descricao);

}  // namespace nuvra::dorvi
