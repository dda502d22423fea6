#!/bin/sh
# Runs a Windows test program under Wine against the real server stand-in, which runs natively
# here over HTTPS with a certificate of its own (Wine programs reach its loopback port).
#   com_servidor.sh SERVIDOR_DEV EXECUTAR PROGRAMA [ARGUMENTOS]
set -u
servidor=$1 executar=$2
shift 2
pasta=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$pasta"' EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$pasta/chave" -out "$pasta/certificado" >/dev/null 2>&1
mkdir "$pasta/dados"
"$servidor" --dados "$pasta/dados" --https "$pasta/certificado" "$pasta/chave" \
  >"$pasta/porta" 2>"$pasta/erros" </dev/null &
pid=$!
# The stand-in's first line is its port.
for _ in $(seq 200); do
  [ -s "$pasta/porta" ] && break
  sleep 0.05
done
porta=$(head -n1 "$pasta/porta")
[ -n "$porta" ] || { cat "$pasta/erros" >&2; exit 1; }
# NUVRA_TESTE_SITE: the folder the stand-in serves /pacotes from, for tests that publish.
NUVRA_DORVI_SERVIDOR="https://127.0.0.1:$porta" NUVRA_TESTE_SITE="$pasta/dados" "$executar" "$@"
