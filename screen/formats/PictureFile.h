#pragma once
// The picture library is set up once at start and released at the end.
void InitPictureLibrary();
void ReleasePictureLibrary();
