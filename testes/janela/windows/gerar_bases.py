#!/usr/bin/env python3
"""Writes test bases for the SDK's interfaces, read from the SDK's own WebView2.h: one class per
interface that answers every method with E_NOTIMPL and counts its references, so a test double
overrides only what the shell calls. A new SDK version brings its methods along.

Usage: gerar_bases.py WebView2.h SAIDA.h INTERFACE..."""
import re
import sys

cabecalho, saida, *interfaces = sys.argv[1:]
texto = open(cabecalho, encoding="utf-8", errors="replace").read()
metodo = re.compile(
    r"virtual\s+(?:/\*.*?\*/\s*)*(\w+)\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0;", re.S)

partes = ["// Generated from WebView2.h by gerar_bases.py.", "#pragma once", "",
          "#include <windows.h>", "", "#include <WebView2.h>", "", "#include <atomic>", "",
          "namespace nuvra::teste {", ""]
for nome in interfaces:
    inicio = re.search(r"MIDL_INTERFACE\(\"[^\"]+\"\)\s*\n\s*" + nome + r"\s*:\s*public\s+IUnknown\s*\{", texto)
    if not inicio:
        sys.exit(f"gerar_bases: {nome} not found as a direct IUnknown interface")
    fim = texto.index("\n    };", inicio.end())
    corpo = texto[inicio.end():fim]
    partes.append(f"class Base{nome} : public {nome} {{")
    partes.append("  public:")
    partes.append("    virtual ~Base" + nome + "() = default;")
    partes.append("    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** objeto) override {")
    partes.append("        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_" + nome + ")) {")
    partes.append("            *objeto = this;")
    partes.append("            AddRef();")
    partes.append("            return S_OK;")
    partes.append("        }")
    partes.append("        *objeto = nullptr;")
    partes.append("        return E_NOINTERFACE;")
    partes.append("    }")
    partes.append("    ULONG STDMETHODCALLTYPE AddRef() override { return ++referencias_; }")
    partes.append("    ULONG STDMETHODCALLTYPE Release() override {")
    partes.append("        const ULONG restantes = --referencias_;")
    partes.append("        if (restantes == 0) delete this;")
    partes.append("        return restantes;")
    partes.append("    }")
    for tipo, nome_metodo, parametros in metodo.findall(corpo):
        parametros = re.sub(r"/\*.*?\*/", "", parametros)
        parametros = " ".join(parametros.split())
        partes.append(f"    {tipo} STDMETHODCALLTYPE {nome_metodo}({parametros}) override {{")
        partes.append("        return E_NOTIMPL;")
        partes.append("    }")
    partes.append("")
    partes.append("  private:")
    partes.append("    std::atomic<ULONG> referencias_{1};")
    partes.append("};")
    partes.append("")
partes.append("}  // namespace nuvra::teste")
open(saida, "w", encoding="utf-8").write("\n".join(partes) + "\n")
