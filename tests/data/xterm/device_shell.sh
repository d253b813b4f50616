#!/bin/sh
# Stands in for a device's shell in the audio test: logs every line it reads with its arrival
# time (ns since the epoch), answers "ps " with a process list that names the watched programs
# (one line in two pieces), "bad" with an invalid UTF-8 byte, and ends on "exit".
#
# $1 names a file holding the directory of the test case under way. It is read once, here, so a
# session that outlives its case still writes to that case's log, never to the next one's; the
# session notes itself in "sessions" there, so the case can wait for every shell it started.
# With "slow" as $2, "service cron start " and "exit" (a page's last lines) are logged 0.6 s
# late, as a slow device does.
dir=$(cat "$1")
log="$dir/stdin.log"
slow="$2"
printf '%s\n' "$$" >> "$dir/sessions"
while IFS= read -r line; do
    if [ "$slow" = slow ]; then
        case "$line" in
        "service cron start " | exit) sleep 0.6 ;;
        esac
    fi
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
