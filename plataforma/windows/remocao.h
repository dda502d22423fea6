// How the tree removal treats one entry, by the attributes a folder listing gives it: kept
// apart from the calls so that it can be checked where links cannot be made (under Wine).
#pragma once

#include <windows.h>

namespace nuvra::plataforma {

enum class Remocao {
    arquivo,        // DeleteFileW: a file, or a link to a file
    ligacao_pasta,  // RemoveDirectoryW on the link itself: a junction or a link to a folder
    pasta,          // its entries first, then RemoveDirectoryW
};

// A reparse point is never entered: what it points to lies outside the tree.
Remocao como_remover(DWORD atributos);

}  // namespace nuvra::plataforma
