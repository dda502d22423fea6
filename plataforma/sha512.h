// SHA-512 by the system's own provider: the hash inside Ed25519, where most of its time goes.
#pragma once

#include "plataforma/resumo.h"

namespace nuvra::plataforma {

using Sha512 = Resumo<Algoritmo::sha512>;

}  // namespace nuvra::plataforma
