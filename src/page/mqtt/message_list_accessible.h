#pragma once

// Makes assistive tools see the message list (page/mqtt/message_list.h) as a list whose items
// are the cards on screen, each named with what it shows. Installed once, by the first list.
void installMessageListAccessible();
