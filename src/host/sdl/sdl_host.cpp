// The SDL host.
