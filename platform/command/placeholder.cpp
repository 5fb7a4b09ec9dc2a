// Placeholder until the services of this folder land.
