#include <windows.h>

#include <string>
#include <system_error>

#include "base/resultado.h"
#include "base/windows/texto_largo.h"

namespace nuvra {
namespace {

// The system's message for a Windows error code, in UTF-8 without its closing line break.
// Replacing, not strict: the strict converter's own failures come back here for their text.
std::string mensagem(DWORD codigo) {
    wchar_t* texto = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
    std::wstring largo = n > 0 ? std::wstring(texto, n) : std::wstring();
    LocalFree(texto);
    while (!largo.empty() &&
           (largo.back() == L'\n' || largo.back() == L'\r' || largo.back() == L' '))
        largo.pop_back();
    std::string estreito = utf8_de_utf16_substituindo(largo);
    if (estreito.empty()) return "Unknown error";
    return estreito;
}

}  // namespace

// `codigo` is a Windows error code (GetLastError, WSAGetLastError).
std::string texto_erro_sistema(int codigo) {
    return mensagem(static_cast<DWORD>(codigo)) + " (os error " + std::to_string(codigo) + ")";
}

namespace {

// The Windows error that the C library (and std::filesystem, which reports through it here)
// turned into an errno value. The original code is gone by then; this takes the one Windows
// itself maps to that value most often, so that the text is the system's own, in its language.
DWORD codigo_windows(int errno_valor) {
    switch (static_cast<std::errc>(errno_valor)) {
        case std::errc::no_such_file_or_directory:
            return ERROR_FILE_NOT_FOUND;
        case std::errc::permission_denied:
        case std::errc::operation_not_permitted:
            return ERROR_ACCESS_DENIED;
        case std::errc::file_exists:
            return ERROR_ALREADY_EXISTS;
        case std::errc::filename_too_long:
            return ERROR_FILENAME_EXCED_RANGE;
        case std::errc::directory_not_empty:
            return ERROR_DIR_NOT_EMPTY;
        case std::errc::not_a_directory:
            return ERROR_DIRECTORY;
        case std::errc::is_a_directory:
            return ERROR_ACCESS_DENIED;
        case std::errc::no_space_on_device:
            return ERROR_DISK_FULL;
        case std::errc::read_only_file_system:
            return ERROR_WRITE_PROTECT;
        case std::errc::device_or_resource_busy:
            return ERROR_BUSY;
        case std::errc::cross_device_link:
            return ERROR_NOT_SAME_DEVICE;
        case std::errc::too_many_files_open:
            return ERROR_TOO_MANY_OPEN_FILES;
        case std::errc::not_enough_memory:
            return ERROR_NOT_ENOUGH_MEMORY;
        case std::errc::invalid_argument:
            return ERROR_INVALID_PARAMETER;
        case std::errc::bad_file_descriptor:
            return ERROR_INVALID_HANDLE;
        case std::errc::broken_pipe:
            return ERROR_BROKEN_PIPE;
        case std::errc::file_too_large:
            return ERROR_FILE_TOO_LARGE;
        case std::errc::too_many_symbolic_link_levels:
            return ERROR_CANT_RESOLVE_FILENAME;
        case std::errc::function_not_supported:
        case std::errc::not_supported:
            return ERROR_NOT_SUPPORTED;
        case std::errc::timed_out:
            return ERROR_TIMEOUT;
        case std::errc::resource_unavailable_try_again:
            return ERROR_NO_SYSTEM_RESOURCES;
        case std::errc::no_such_device:
        case std::errc::no_such_device_or_address:
            return ERROR_DEV_NOT_EXIST;
        case std::errc::io_error:
        default:
            return ERROR_IO_DEVICE;
    }
}

}  // namespace

// The system category holds Windows error codes. The generic one holds the C library's errno
// values, which are turned back into the Windows error they stand for: every text is the
// system's message for a Windows code.
std::string texto_erro_sistema(const std::error_code& ec) {
    if (ec.category() == std::system_category()) return texto_erro_sistema(ec.value());
    return texto_erro_sistema(static_cast<int>(codigo_windows(ec.value())));
}

}  // namespace nuvra
