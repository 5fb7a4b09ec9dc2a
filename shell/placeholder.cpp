// Placeholder until the file manager's sources land.
