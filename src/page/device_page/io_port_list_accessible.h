#pragma once

namespace device_page {

// Makes assistive tools see the io strip (page/device_page/io_port_list.h) as a list whose items
// are those on screen: each port's name as text, each switch as a button named "ON" or "OFF",
// labelled by its port's name, whose press does what a click does. Installed once, by the first
// strip.
void installIoPortListAccessible();

} // namespace device_page
