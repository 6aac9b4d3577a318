// Keeps the interface library non-empty while it has no windows.
