// The Windows form of a client's identity: its impersonation token, taken from the pipe.
#pragma once

#include <windows.h>

#include "plataforma/socket_local.h"

namespace nuvra::plataforma {

struct IdentidadeCliente {
    HANDLE token = nullptr;
    IdentidadeCliente() = default;
    IdentidadeCliente(const IdentidadeCliente&) = delete;
    IdentidadeCliente& operator=(const IdentidadeCliente&) = delete;
    ~IdentidadeCliente() {
        if (token != nullptr) CloseHandle(token);
    }
};

}  // namespace nuvra::plataforma
