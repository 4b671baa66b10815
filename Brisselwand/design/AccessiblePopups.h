#pragma once

// Lets screen readers reach the application's open popup windows (the tray popup, a select
// field's list): Qt leaves every Qt::Popup window out of the application's accessible children,
// so an accessibility client walking down from the application never finds them. Call once,
// right after the application object exists and before anything is shown.
void exposePopupsToAccessibility();
