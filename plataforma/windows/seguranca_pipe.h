// Who may do what with the service's pipe: the access list of every instance and how the client
// opens it. Kept apart so that tests can check the rights, which Wine does not enforce.
#pragma once

#include <windows.h>

namespace nuvra::plataforma {

// Full access for the local system and the Administrators. Signed-in users get the rights of
// generic read and write less FILE_CREATE_PIPE_INSTANCE (which generic write holds on a pipe):
// they may talk to the service but never serve its name themselves.
inline constexpr wchar_t sddl_pipe[] = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x12019b;;;AU)";

// Read and write data without FILE_APPEND_DATA, the bit that is FILE_CREATE_PIPE_INSTANCE on a
// pipe and that users are not granted.
inline constexpr DWORD acesso_cliente_pipe = GENERIC_READ | FILE_WRITE_DATA;

// The service opens the files a request names with the client's own rights, which needs the
// impersonation level. A process that got the name without being the service cannot use it
// beyond identification: impersonating another user's token takes a privilege only services
// and administrators hold.
inline constexpr DWORD qualidade_cliente_pipe = SECURITY_SQOS_PRESENT | SECURITY_IMPERSONATION;

}  // namespace nuvra::plataforma
