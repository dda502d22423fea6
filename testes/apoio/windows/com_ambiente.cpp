// Starts a program under Wine with variables that Wine would otherwise set itself (ProgramData,
// ProgramFiles, PATH), and ends it when this process ends.
//   com_ambiente NOME=VALOR... -- PROGRAMA ARGUMENTOS...
#include <windows.h>

#include <string>
#include <string_view>

#include "plataforma/windows/linha_comando.h"

int wmain(int argc, wchar_t** argv) {
    int i = 1;
    for (; i < argc && std::wstring_view(argv[i]) != L"--"; ++i) {
        const std::wstring par = argv[i];
        const auto igual = par.find(L'=');
        if (igual == std::wstring::npos) return 2;
        SetEnvironmentVariableW(par.substr(0, igual).c_str(), par.c_str() + igual + 1);
    }
    if (++i >= argc) return 2;
    std::wstring linha = L"\"" + std::wstring(argv[i]) + L"\"";
    for (int k = i + 1; k < argc; ++k)
        linha += L" " + nuvra::plataforma::argumento_citado(argv[k]);

    // The program dies with this process, whoever ends it.
    HANDLE tarefa = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limites{};
    limites.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(tarefa, JobObjectExtendedLimitInformation, &limites, sizeof limites);
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION filho{};
    if (!CreateProcessW(argv[i], linha.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                        nullptr, &inicio, &filho))
        return 127;
    AssignProcessToJobObject(tarefa, filho.hProcess);
    ResumeThread(filho.hThread);
    WaitForSingleObject(filho.hProcess, INFINITE);
    DWORD codigo = 1;
    GetExitCodeProcess(filho.hProcess, &codigo);
    return static_cast<int>(codigo);
}
