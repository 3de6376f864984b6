<?php
// GET /photo.php?id=<id>: the stored photo of a valid identifier.
declare(strict_types=1);

$id = (string) ($_GET['id'] ?? '');
if (!valid_photo_id($id)) {
    not_found();
} else {
    send_file(photo_path($id), 'image/jpeg');
}
