#pragma once

namespace platform {

// True while another client holds an active keyboard grab, as password prompts, polkit agents
// and screen lockers do: a zero-time grab probe that finds the keyboard taken.
bool isSecureInputActive();

} // namespace platform
