// A DLL with nothing in it, put beside the tests' executable, where a system DLL of the same
// name could be planted.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
