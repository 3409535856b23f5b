# Sourced by the benchmarks that measure the instrument program beside
# another program writing to the same disk (a copy to the device, another
# program's log): dd writes a 1 GiB file and syncs it (conv=fsync), over and
# over, so the kernel always has data on its way to the disk and every sync
# the instrument makes may queue behind it.
#
#   start_writer DIR    starts the writer on a file in DIR
#   stop_writer         stops it and removes its file (also at exit)
#   load_average        the machine's load (/proc/loadavg's first three)

writer=
writer_file=

stop_writer() {
  if [ -n "$writer" ]; then
    kill "$writer" 2>/dev/null || true
    wait "$writer" 2>/dev/null || true
    writer=
  fi
  [ -n "$writer_file" ] && rm -f "$writer_file"
  writer_file=
}

start_writer() {
  writer_file="$1/kalvor-bench-writer.$$.bin"
  ( trap 'kill $dd 2>/dev/null; exit 0' TERM
    while :; do
      dd if=/dev/zero of="$writer_file" bs=1M count=1024 conv=fsync status=none &
      dd=$!
      wait $dd
    done ) &
  writer=$!
  sleep 1  # let dirty data pile up before the measuring starts
}

load_average() { cut -d' ' -f1-3 /proc/loadavg; }
