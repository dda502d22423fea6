"""Makes test archives with Python's zipfile, including the damaged and hostile ones.

usage: fazer_zip.py SAIDA ARQUIVO_JSON
JSON: {"entradas": [{"nome": str | "nome_hex": hex of the raw name bytes, "dados": str,
                     "metodo": "stored"|"deflated"|"bzip2"|"lzma", "modo": int (Unix mode),
                     "unicode": str (an Info-ZIP Unicode Path field for the raw name)}],
       "descritor": bool (written to a stream that cannot seek: data descriptors),
       "mentir_tamanho": index (declare a smaller size than the data),
       "multidisco": bool, "corromper": index (flip a byte inside the entry's data),
       "local": {"indice": index, one of "assinatura": true, "nome": str of the same length,
                 "metodo": int, "comprimido": int} (the local header disagrees),
       "apontar": [i, j] (entry i's central header points at entry j's local header)}
"""
import io
import json
import struct
import sys
import zipfile
import zlib

METODOS = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED,
           "bzip2": zipfile.ZIP_BZIP2, "lzma": zipfile.ZIP_LZMA}


class SemBusca(io.RawIOBase):
    def __init__(self):
        self.dados = bytearray()

    def writable(self):
        return True

    def write(self, b):
        self.dados += b
        return len(b)


def cabecalhos(z):
    """Offsets of each entry's central header and local header."""
    fim = z.rindex(b"PK\x05\x06")
    n, _, inicio = struct.unpack_from("<HII", z, fim + 10)
    p, r = inicio, []
    for _ in range(n):
        nl, el, cl = struct.unpack_from("<HHH", z, p + 28)
        local = struct.unpack_from("<I", z, p + 42)[0]
        r.append((p, local))
        p += 46 + nl + el + cl
    return r


def main():
    saida = sys.argv[1]
    with open(sys.argv[2], encoding="utf-8") as f:
        pedido = json.load(f)
    trocas = []
    destino = SemBusca() if pedido.get("descritor") else io.BytesIO()
    with zipfile.ZipFile(destino, "w") as arq:
        for i, e in enumerate(pedido["entradas"]):
            nome = e.get("nome")
            if nome is None:
                bruto = bytes.fromhex(e["nome_hex"])
                nome = chr(ord("A") + i) * len(bruto)
                trocas.append((nome.encode(), bruto))
            info = zipfile.ZipInfo(nome, (2024, 1, 1, 0, 0, 0))
            if "unicode" in e:
                bruto = bytes.fromhex(e["nome_hex"]) if "nome_hex" in e else nome.encode()
                caminho = e["unicode"].encode()
                info.extra = struct.pack("<HHBI", 0x7075, 5 + len(caminho), 1,
                                         zlib.crc32(bruto)) + caminho
            info.compress_type = METODOS[e.get("metodo", "deflated")]
            if "modo" in e:
                info.create_system = 3
                info.external_attr = e["modo"] << 16
            arq.writestr(info, e.get("dados", "").encode())
    z = bytearray(destino.dados if pedido.get("descritor") else destino.getvalue())
    for de, para in trocas:
        z = bytearray(bytes(z).replace(de, para))
    if "mentir_tamanho" in pedido:
        central, local = cabecalhos(z)[pedido["mentir_tamanho"]]
        struct.pack_into("<I", z, central + 24, 100)
        struct.pack_into("<I", z, local + 22, 100)
    if "corromper" in pedido:
        _, local = cabecalhos(z)[pedido["corromper"]]
        nl, el = struct.unpack_from("<HH", z, local + 26)
        tamanho = struct.unpack_from("<I", z, cabecalhos(z)[pedido["corromper"]][0] + 20)[0]
        z[local + 30 + nl + el + tamanho // 2] ^= 0x55
    if "local" in pedido:
        mudar = pedido["local"]
        _, local = cabecalhos(z)[mudar["indice"]]
        if mudar.get("assinatura"):
            z[local:local + 4] = b"PK\x07\x08"
        if "nome" in mudar:
            z[local + 30:local + 30 + len(mudar["nome"])] = mudar["nome"].encode()
        if "metodo" in mudar:
            struct.pack_into("<H", z, local + 8, mudar["metodo"])
        if "comprimido" in mudar:
            struct.pack_into("<I", z, local + 18, mudar["comprimido"])
    if "apontar" in pedido:
        i, j = pedido["apontar"]
        struct.pack_into("<I", z, cabecalhos(z)[i][0] + 42, cabecalhos(z)[j][1])
    if pedido.get("multidisco"):
        fim = z.rindex(b"PK\x05\x06")
        struct.pack_into("<HH", z, fim + 4, 1, 1)
    with open(saida, "wb") as f:
        f.write(z)


main()
