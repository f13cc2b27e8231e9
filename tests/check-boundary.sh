#!/bin/sh
# Fails when a program folder includes anything but the layer's headers, its own headers and
# the C++ standard library, or when the layer includes a program header.
top=${1:-.}
cd "$top" || exit 2
bad=$(grep -nE '^\s*#\s*include\s*<(Q[A-Za-z]*|qt[a-z]*/.*|sys/.*|unistd|fcntl|termios|poll|pthread|asm/.*|linux/.*|signal|errno|dirent)(\.h)?>' \
      app profile serial view ui -r --include='*.cpp' --include='*.h')
layer=$(grep -nE '^\s*#\s*include\s*"(app|profile|serial|view|ui)/' platform -r --include='*.cpp' --include='*.h')
if [ -n "$bad$layer" ]; then
  echo "layer boundary crossed:"
  [ -n "$bad" ] && echo "$bad"
  [ -n "$layer" ] && echo "$layer"
  exit 1
fi
echo "layer boundary kept"
