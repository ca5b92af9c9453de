

// only a comment