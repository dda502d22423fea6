// The Linux form of a client's identity: the user and groups the kernel gave its socket.
#pragma once

#include <sys/types.h>

#include <vector>

#include "plataforma/socket_local.h"

namespace nuvra::plataforma {

struct IdentidadeCliente {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> grupos;
};

}  // namespace nuvra::plataforma
