<?php
// POST /uploads/b1.php: takes the photo in the multipart field "userfile", named by its
// identifier ("1" and ten digits, ".jpg"), and stores it under photos/. The answer contains
// "success!" only when the photo was stored; every refusal is a text without it.
declare(strict_types=1);

header('Content-Type: text/plain; charset=ISO-8859-1');

function refuse(string $why): void
{
    echo "Upload refused: $why\n";
}

$file = $_FILES['userfile'] ?? null;
if ($_SERVER['REQUEST_METHOD'] !== 'POST') {
    refuse('send the photo with POST');
} elseif (!is_array($file) || !isset($file['error']) || is_array($file['error'])) {
    refuse('no file in the field userfile');
} elseif ($file['error'] !== UPLOAD_ERR_OK) {
    refuse('the file did not arrive whole (error ' . (int) $file['error'] . ')');
} elseif ($file['size'] === 0) {
    refuse('the file is empty');
} elseif (preg_match('/\A(1[0-9]{10})\.jpg\z/', basename(strtr($file['name'], '\\', '/')), $name) !== 1) {
    refuse('the file name is not a photo identifier');
} else {
    $size = @getimagesize($file['tmp_name']);
    if ($size === false || $size[2] !== IMAGETYPE_JPEG) {
        refuse('the file is not a JPEG picture');
    } elseif (!move_uploaded_file($file['tmp_name'], photo_path($name[1]))) {
        refuse('the photo could not be stored');
    } else {
        printf("Photo %s stored (%d x %d pixels, %d bytes).\nupload success!\n",
               $name[1], $size[0], $size[1], $file['size']);
    }
}
