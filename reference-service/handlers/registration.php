<?php
// /mobilephotoreg.php?id1=<id>: shows an uploaded photo with a form that sends it to a phone
// number; a posted number is recorded in sends.log.
declare(strict_types=1);

header('Content-Type: text/html; charset=ISO-8859-1');
$id = (string) ($_GET['id1'] ?? '');
if (!valid_photo_id($id) || !is_file(photo_path($id))) {
    http_response_code(404);
    echo "<!DOCTYPE html>\n<html><head><title>Photo not found</title></head><body>"
        . "<p>There is no photo with the identifier " . html($id) . ".</p></body></html>\n";
    return;
}

$message = '';
if ($_SERVER['REQUEST_METHOD'] === 'POST') {
    $phone = trim((string) ($_POST['phone'] ?? ''));
    if (preg_match('/\A\+?[0-9][0-9 -]{2,30}\z/', $phone) === 1) {
        record('sends.log', [$id, $phone]);
        $message = 'The photo will be sent to ' . html($phone) . '.';
    } else {
        http_response_code(400);
        $message = 'Please give the phone number in digits, for example +49 170 1234567.';
    }
}
[$width, $height] = getimagesize(photo_path($id)) ?: [0, 0];
?>
<!DOCTYPE html>
<html><head><title>Send Photo To Mobile Device</title></head>
<body style="font-family: sans-serif">
<h1>Send your photo to a mobile phone</h1>
<p><img id="photo" src="/photo.php?id=<?= $id ?>" width="<?= (int) $width ?>" height="<?= (int) $height ?>" alt="photo <?= $id ?>"></p>
<?php if ($message !== '') { ?><p id="message"><?= $message ?></p><?php } ?>
<form method="post" action="/mobilephotoreg.php?id1=<?= $id ?>">
<label>Phone number <input name="phone" type="tel"></label>
<button type="submit">Send</button>
</form>
</body></html>
