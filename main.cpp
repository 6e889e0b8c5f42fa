// qz9-read: the disk-read program of the KORAVEL file catalogue.
int main() { return 0; }
