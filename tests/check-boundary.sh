#!/bin/sh
# Fails when a program folder includes anything but the layer's public headers, its own headers
# and the C++ standard library; when base/ includes a floor above it, or a folder below app/
# includes app/; when the layer includes a program header; when a public header
# of the layer includes an internal one; or when a part of the layer (pm, dos, prf) includes what
# is internal to another part. internal/ holds what only the layer includes: platform/internal/
# what its parts share, platform/PART/internal/ what is that part's own.
top=${1:-.}
cd "$top" || exit 2
program="app base profile serial view ui"
include='^\s*#\s*include\s*'
bad=$(grep -nE "$include"'<(Q[A-Za-z]*|qt[a-z]*/.*|sys/.*|unistd|fcntl|termios|poll|pthread|asm/.*|linux/.*|signal|errno|dirent)(\.h)?>' \
      $program -r --include='*.cpp' --include='*.h' 2>/dev/null)
internal=$(grep -nE "$include"'"platform/(.*/)?internal/' $program -r --include='*.cpp' --include='*.h' 2>/dev/null)
public=$(grep -nE "$include"'"platform/(.*/)?internal/' platform/*.h platform/pm/*.h platform/dos/*.h \
         platform/prf/*.h 2>/dev/null)
layer=$(grep -nE "$include"'"(app|base|profile|serial|view|ui)/' platform -r --include='*.cpp' --include='*.h' 2>/dev/null)
# The program's floors: base/ at the bottom includes none of the others, and app/ on top is
# included by none of them.
floors=$(grep -nE "$include"'"(app|profile|serial|view|ui)/' base -r --include='*.cpp' --include='*.h' 2>/dev/null
         grep -nE "$include"'"app/' profile serial view ui -r --include='*.cpp' --include='*.h' 2>/dev/null)
parts=""
for part in pm dos prf; do
  [ -d "platform/$part" ] || continue
  found=$(grep -nE "$include"'"platform/[a-z]+/internal/' "platform/$part" -r --include='*.cpp' --include='*.h' |
          grep -vE ':[0-9]+:\s*#\s*include\s*"platform/'"$part"'/internal/')
  parts="$parts${found:+$found
}"
done
if [ -n "$bad$internal$public$layer$floors$parts" ]; then
  echo "layer boundary crossed:"
  [ -n "$bad" ] && echo "$bad"
  [ -n "$internal" ] && echo "$internal"
  [ -n "$public" ] && echo "$public"
  [ -n "$layer" ] && echo "$layer"
  [ -n "$floors" ] && echo "$floors"
  [ -n "$parts" ] && printf '%s' "$parts"
  exit 1
fi
echo "layer boundary kept"
