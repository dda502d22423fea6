#!/bin/sh
# The test session's default browser: notes the address and follows its redirects, as a user's
# browser would after the user signed in.
echo "$1" >>"$HOME/navegador.log"
exec curl -sS -L --max-redirs 5 -o /dev/null "$1"
