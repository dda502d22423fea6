#!/usr/bin/env python3
"""Makes the demo catalogue for the server stand-in: three programs, one of them in two versions.

    catalogo_demo.py PASTA

writes PASTA/pacotes/<id>-<versao>.zip, PASTA/catalogo.json (the first versions) and
PASTA/catalogo-novo.json (the same with the second version of "saudacao"). The stand-in serves
PASTA/catalogo.json and reads it again at every request, so copying catalogo-novo.json over it
publishes the new version.

Each package holds one shell program that appends "<id> <versao>" to $NUVRA_DEMO_REGISTRO (else
~/nuvra-demo.log) and, on a display, shows a small window for a few seconds.
"""
import hashlib
import json
import sys
import zipfile
from pathlib import Path

PROGRAMAS = [
    {"id": "relogio", "nome": "Relógio", "matiz": 200,
     "descricao": "Mostra a hora certa.", "versoes": ["1.0.0"],
     "mensagem": 'Agora são $(date +%H:%M).'},
    {"id": "saudacao", "nome": "Saudação", "matiz": 25,
     "descricao": "Deseja um bom dia.", "versoes": ["1.0.0", "1.1.0"],
     "mensagem": 'Bom dia, $(id -un)!'},
    {"id": "dados", "nome": "Dados", "matiz": 120,
     "descricao": "Joga um dado de seis faces.", "versoes": ["2.3.1"],
     "mensagem": 'Deu $(( $(od -An -N1 -tu1 /dev/urandom) % 6 + 1 )).'},
]

SCRIPT = """#!/bin/sh
# {nome} {versao}
registro="${{NUVRA_DEMO_REGISTRO:-$HOME/nuvra-demo.log}}"
echo "{id} {versao}" >> "$registro"
texto="{nome} {versao}: {mensagem}"
echo "$texto"
if [ -n "${{DISPLAY:-}}" ] && command -v xmessage >/dev/null 2>&1; then
    exec xmessage -center -timeout 8 "$texto"
fi
"""


def pacote(pasta: Path, programa: dict, versao: str) -> Path:
    caminho = pasta / f"{programa['id']}-{versao}.zip"
    texto = SCRIPT.format(versao=versao, **programa)
    with zipfile.ZipFile(caminho, "w", zipfile.ZIP_DEFLATED) as arquivo:
        info = zipfile.ZipInfo(f"{programa['id']}.sh", date_time=(2026, 1, 1, 0, 0, 0))
        info.external_attr = (0o100755 << 16)
        info.compress_type = zipfile.ZIP_DEFLATED
        arquivo.writestr(info, texto)
        leia = zipfile.ZipInfo("LEIA-ME.txt", date_time=(2026, 1, 1, 0, 0, 0))
        leia.external_attr = (0o100644 << 16)
        arquivo.writestr(leia, f"{programa['nome']} {versao}, um programa de demonstração.\n")
    return caminho


def entrada(programa: dict, versao: str, zipado: Path) -> dict:
    dados = zipado.read_bytes()
    return {
        "id": programa["id"],
        "nome": programa["nome"],
        "descricao": programa["descricao"],
        "matiz": programa["matiz"],
        "versao": versao,
        "url": "{servidor}/pacotes/" + zipado.name,
        "sha256": hashlib.sha256(dados).hexdigest(),
        "tamanho": len(dados),
        "exe": f"{programa['id']}.sh",
        "notas": f"Versão {versao}.",
    }


def main() -> int:
    if len(sys.argv) != 2:
        print("uso: catalogo_demo.py PASTA", file=sys.stderr)
        return 2
    pasta = Path(sys.argv[1])
    pacotes = pasta / "pacotes"
    pacotes.mkdir(parents=True, exist_ok=True)
    primeiro, novo = [], []
    for programa in PROGRAMAS:
        entradas = [entrada(programa, v, pacote(pacotes, programa, v)) for v in programa["versoes"]]
        primeiro.append(entradas[0])
        novo.append(entradas[-1])
    (pasta / "catalogo.json").write_text(json.dumps({"apps": primeiro}, ensure_ascii=False, indent=1))
    (pasta / "catalogo-novo.json").write_text(json.dumps({"apps": novo}, ensure_ascii=False, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main())
