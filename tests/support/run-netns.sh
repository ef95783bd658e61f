#!/bin/sh
# Runs a program inside a private user and network namespace, so that what it sends to a
# multicast group or to a local network never leaves the machine. The namespace has the
# loopback interface and a veth pair: the interface of the lower index gets 10.0.0.5/24,
# the other 192.168.1.20/24, and the multicast route goes over the second.
# Exits 77 (the test is skipped) where the system allows no such namespace.
if [ -z "$LUMI_IN_NETNS" ]; then
    if ! unshare -rn true 2>/dev/null; then
        echo "run-netns: no private network namespace here (unshare -rn failed)" >&2
        exit 77
    fi
    LUMI_IN_NETNS=1 exec unshare -rn "$0" "$@"
fi
set -e
ip link set lo up
ip link add lumiv0 type veth peer name lumiv1
first=lumiv0
second=lumiv1
# (sysfs still shows the outer namespace: ask ip for the indexes.)
if [ "$(ip -o link show lumiv1 | cut -d: -f1)" -lt "$(ip -o link show lumiv0 | cut -d: -f1)" ]; then
    first=lumiv1
    second=lumiv0
fi
ip link set "$first" up
ip link set "$second" up
ip addr add 10.0.0.5/24 dev "$first"
ip addr add 192.168.1.20/24 dev "$second"
ip route add 224.0.0.0/4 dev "$second"
export LUMI_NETNS_FIRST="$first" LUMI_NETNS_SECOND="$second"
exec "$@"
