#!/bin/sh
# Stands in for a device's shell in the audio test: logs every line it reads with its arrival
# time (ns since the epoch), answers "ps " with a process list that names the watched programs
# (one line in two pieces), "bad" with an invalid UTF-8 byte, and ends on "exit".
log="$1"
while IFS= read -r line; do
    printf '%s|%s\n' "$(date +%s%N)" "$line" >> "$log"
    case "$line" in
    "ps ")
        printf '  PID USER       VSZ STAT COMMAND\n'
        printf '    1 root      1500 S    /sbin/procd\n'
        printf '  742 root      9000 S    python /usr/lib/python3.9/site-'
        sleep 0.3
        printf 'packages/tarnp/tarnp.pyc\n'
        printf '  815 root      1200 S    /bin/sh /usr/bin/tarnp_app\n'
        printf 'root S /bin/sh /usr/bin/tarnp_app\n'
        ;;
    bad)
        printf 'A\377B\n'
        printf 'still here\n'
        ;;
    exit)
        exit 0
        ;;
    esac
done
