#!/usr/bin/env bash
# Provides the 32-bit x86 JVM that the x86 lane's Java tests run on.
#
# Debian's i386 OpenJDK 17 packages (and the i386 zlib they need) are fetched
# with `apt-get download` and unpacked with `dpkg -x` into a cache folder; they
# are never installed, so the system's packages stay as they are. The i386
# C and C++ runtimes come from the multilib packages that g++-multilib brings
# (libc6-i386, lib32stdc++6, lib32gcc-s1; tools/install-deps.sh installs them).
#
# Result: $TESSEL_JVM32_DIR/bin/java (default /var/cache/tessel-jvm32), a
# wrapper that runs the 32-bit JVM with its libraries. Idempotent: an intact
# cache is left alone; concurrent runs serialise on a lock. Needs root the
# first time (dpkg --add-architecture, apt-get update).
set -euo pipefail

dir=${TESSEL_JVM32_DIR:-/var/cache/tessel-jvm32}
pkgs=(openjdk-17-jre-headless:i386 openjdk-17-jdk-headless:i386 zlib1g:i386)
jdk_rel=usr/lib/jvm/java-17-openjdk-i386

works() {
  [ -f "$dir/ready" ] && [ -x "$dir/bin/java" ] || return 1
  local props
  props=$("$dir/bin/java" -XshowSettings:properties -version 2>&1) || return 1
  [[ $props == *"sun.arch.data.model = 32"* ]]
}

works && exit 0

mkdir -p "$(dirname "$dir")"
exec 9>"$dir.lock"
flock 9
works && exit 0   # another run finished it while we waited

export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
if ! apt-cache policy openjdk-17-jre-headless:i386 2>/dev/null | grep -q 'Candidate: [0-9]'; then
  apt-get update -qq
fi

stage=$(mktemp -d "$dir.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/debs" "$stage/root" "$stage/bin"
(cd "$stage/debs" && apt-get download -qq -o APT::Sandbox::User=root "${pkgs[@]}")
for deb in "$stage"/debs/*.deb; do
  dpkg -x "$deb" "$stage/root"
  dpkg-deb -f "$deb" Package Architecture Version | paste -sd' ' >>"$stage/ready"
done
rm -rf "$stage/debs"

# The packages point their configuration (jvm.cfg, security, logging) at
# /etc/java-17-openjdk; the host has no i386 jvm.cfg there, so every absolute
# link whose target was unpacked too is turned into a link inside the cache.
# Links to files outside the packages (the CA store) are left dangling: the
# tests open no TLS connection.
(cd "$stage/root" &&
  find . -type l -lname '/*' -print | while IFS= read -r link; do
    target=$(readlink "$link")
    if [ -e ".$target" ]; then ln -sfnr ".$target" "$link"; fi
  done)

cat >"$stage/bin/java" <<EOF
#!/bin/sh
# 32-bit x86 JVM unpacked by tools/setup-jvm32.sh; libz comes from the cache.
LD_LIBRARY_PATH="$dir/root/lib/i386-linux-gnu:$dir/root/usr/lib/i386-linux-gnu\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH}"
export LD_LIBRARY_PATH
exec "$dir/root/$jdk_rel/bin/java" "\$@"
EOF
chmod +x "$stage/bin/java"

rm -rf "$dir"
mv "$stage" "$dir"
trap - EXIT
works || { echo "setup-jvm32: the unpacked JVM does not start" >&2; exit 1; }
echo "setup-jvm32: 32-bit JVM ready in $dir"
