# Starts the real parts the tests talk to, each private to this run, and stops them on exit:
# an X server, a D-Bus session bus and a PulseAudio server whose null sink's monitor is the
# default source (the "microphone"). Source this file, then call start_test_services.

services_dir=""
services_pids=()

stop_test_services() {
    local pid
    for pid in "${services_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${services_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    services_pids=()
    [ -n "$services_dir" ] && rm -rf "$services_dir"
    services_dir=""
}

start_xvfb() {
    local fifo="$services_dir/xvfb-display"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fifo" \
        >"$services_dir/xvfb.log" 2>&1 &
    services_pids+=($!)
    local display
    read -r display <"$fifo"
    export DISPLAY=":$display"
    unset WAYLAND_DISPLAY
}

start_dbus() {
    local address
    dbus-daemon --session --nofork --nopidfile --print-address=3 \
        --address="unix:path=$services_dir/bus" 3>"$services_dir/bus-address" \
        >"$services_dir/dbus.log" 2>&1 &
    services_pids+=($!)
    for _ in $(seq 100); do
        address=$(head -n1 "$services_dir/bus-address" 2>/dev/null || true)
        [ -n "$address" ] && break
        sleep 0.05
    done
    export DBUS_SESSION_BUS_ADDRESS="$address"
}

start_pulse() {
    local pulse_home="$services_dir/pulse"
    mkdir -p "$pulse_home/runtime" "$pulse_home/home"
    chmod 700 "$pulse_home/runtime"
    HOME="$pulse_home/home" XDG_RUNTIME_DIR="$pulse_home/runtime" \
        pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
        --use-pid-file=no --system=no \
        -L "module-native-protocol-unix socket=$pulse_home/native auth-anonymous=1" \
        -L "module-null-sink sink_name=brisselwand_speaker sink_properties=device.description=Speaker" \
        -L "module-always-sink" \
        --log-target=file:"$services_dir/pulse.log" >/dev/null 2>&1 &
    services_pids+=($!)
    export PULSE_SERVER="unix:$pulse_home/native"
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.05
    done
    pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start:"; cat "$services_dir/pulse.log"; return 1; }
    pactl set-default-sink brisselwand_speaker
    pactl set-default-source brisselwand_speaker.monitor
}

# The accessibility bus, so that the applications under test publish their user interface over
# AT-SPI. It must be up before they start: Qt looks for it once, at start-up.
start_atspi() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 || echo "The accessibility bus did not start; screen tests will fail."
}

start_test_services() {
    services_dir=$(mktemp -d "${TMPDIR:-/tmp}/brisselwand-services.XXXXXX")
    trap stop_test_services EXIT
    start_xvfb
    start_dbus
    start_atspi
    start_pulse
}
