<?php
header('Location: ../installation/index.php');
